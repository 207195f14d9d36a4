// A fault the Darwin check must catch: -[NSApplication activate] came with macOS 14, and the
// application runs from 13.5, where this call, without an @available guard, does not exist.
#import <AppKit/AppKit.h>

void bringToFront() {
    [[NSApplication sharedApplication] activate];
}
