#pragma once

#include "oauth/tokenanswer.h"

class SignInRun;

// The device authorization grant (RFC 8628): the device authorization URL gives a user code
// and a verification address, which the prompt hook shows, and the token URL is polled at
// the interval the server asks for (5 s without one, 5 s more at each slow_down) until the
// user has signed in there, refused, or the code expired. Throws Failure with the message the
// user reads.
TokenSet SignInOnDevice(SignInRun& run);
