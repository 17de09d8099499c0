#pragma once

#include "oauth/tokenanswer.h"

class SignInRun;

// Signs in anew with the settings' grant: client credentials, password, the browser's
// authorization code or a device code. Throws Failure with the message the user reads.
TokenSet SignIn(SignInRun& run);

// Tokens to replace `held` (null when there are none): refreshed with its refresh token when
// it has one (grant_type=refresh_token; the refresh token kept when the answer brings no new
// one), otherwise, or when refreshing fails, signed in anew. Throws Failure; when refreshing
// and signing in anew both fail, the message tells of both.
TokenSet RenewTokens(SignInRun& run, const TokenSet* held);
