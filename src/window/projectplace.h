#pragma once

class AppSettings;
class ProjectPane;
class RequestPane;

// Where the user left the open project: the request file open in it and the folders expanded
// in its tree, kept in the settings per project folder.
void RememberProjectPlace(AppSettings& settings, ProjectPane& project, const RequestPane& request);
// Back to where the user left the open project; what no longer exists is passed over.
void ReturnToProjectPlace(const AppSettings& settings, ProjectPane& project, RequestPane& request);
