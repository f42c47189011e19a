#pragma once

// Runs the application: records and checks the command line (UILaunchArguments), the only
// place it is read; applies --data-dir to the file manager and --screen to the screen, keeps the
// rest as the application's launchArguments() for the layers above, creates the application
// (principalClassName, or UIApplication when null) and its delegate by their registered class
// names, and runs the main run loop. On the first turn the delegate's launch handler gets the
// launch options, which hold the --open-url URL under UIApplicationLaunchOptionsURLKey (absent
// without one); when the handler answers true, that URL then arrives as a URL open with no options,
// as on the platform. --timeout ends the run with status 1 and a line on standard error.
//
// Returns the status given to terminateWithStatus, 0 when the run loop was stopped otherwise, and
// 2 with one line on standard error for a bad command line or class. The application and its
// delegate are released before it returns, so that nothing of the run outlives it.
int UIApplicationMain(int argc, char** argv, const char* principalClassName,
                      const char* delegateClassName);
