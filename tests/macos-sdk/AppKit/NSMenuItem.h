// AppKit's umbrella declares what this header of the SDK does (NSMenuItem, with its state).
#pragma once

#include <AppKit/AppKit.h>
