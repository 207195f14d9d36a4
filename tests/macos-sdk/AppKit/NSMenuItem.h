// A menu item's state (its check mark), written from Apple's documentation, for the compile-only
// check. The real header declares it on NSMenuItem itself; a category gives the same shape.
#pragma once

#include <AppKit/AppKit.h>
#include <AppKit/NSCell.h>

@interface NSMenuItem (NMTSdkState)
@property NSControlStateValue state;
@end
