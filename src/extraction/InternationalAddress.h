#pragma once

#include <QString>

// Addresses with letters beyond ASCII (RFC 6531 local parts, internationalised domain names).
namespace tsl {

// True when a candidate that holds a character beyond ASCII is an internationalised address:
// one "@"; a local part of the pattern's characters and of letters, marks and digits of any
// script; a domain that the pattern accepts or an internationalised domain name that libidn2
// accepts (IDNA2008 after the UTS #46 mapping, which folds letter case and compatibility forms
// first, as browsers and mail programs look names up). A candidate all in ASCII is never one:
// the pattern alone decides those.
bool IsValidInternationalEmail(const QString& candidate);

// True when text holds a character beyond ASCII.
bool beyondAscii(const QString& text);

}  // namespace tsl
