// AppKit's umbrella declares what this header of the SDK does (the control state values).
#pragma once

#include <AppKit/AppKit.h>
