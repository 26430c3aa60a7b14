#pragma once
// How an upload session ended. The session decides it; whoever shows or keeps it says it in its
// own words: the window's messages, the upload record's `outcome` text, the command line's outcome
// line. Threading: a plain value.

enum class UploadOutcome {
    None,        // no session has ended yet
    Completed,   // every checked day went out and the controller answered for each
    Failed,      // a day did not go out whole, or the line failed on the way
    MachineBusy, // refused at the start: the controller was not ready
};
