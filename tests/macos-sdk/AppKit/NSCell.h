// The control state values of AppKit (a menu item's check mark among them), written from Apple's
// documentation, for the compile-only check.
#pragma once

#include <Foundation/Foundation.h>

typedef NSInteger NSControlStateValue;
static const NSControlStateValue NSControlStateValueMixed = -1;
static const NSControlStateValue NSControlStateValueOff = 0;
static const NSControlStateValue NSControlStateValueOn = 1;
