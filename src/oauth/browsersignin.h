#pragma once

#include "oauth/tokenanswer.h"

class SignInRun;

// The authorization code grant (RFC 6749 section 4.1, with PKCE of RFC 7636 when the settings
// ask for it): the user's browser opens the authorization URL, a listener on 127.0.0.1 catches
// the redirect with the code, and the code goes to the token URL. The redirect's state must be
// the random one sent, and an "error" in it ends the sign-in. The listener takes the port and
// path of a "Redirect URL" of http://127.0.0.1:PORT/... or http://localhost:PORT/..., or
// without one a free port and /callback. Throws Failure with the message the user reads.
TokenSet SignInThroughBrowser(SignInRun& run);
