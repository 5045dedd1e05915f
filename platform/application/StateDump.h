#pragma once

// A test hook for watching the running program from outside, off unless the
// environment variable CERTIFICAAT_INSTALLER_STATE_DUMP names a folder. Then
// the program writes there, once when its event loop starts and again at each
// SIGUSR1: "screen.png" (the whole screen, as a user sees it) and then
// "state.txt". The state's first line is "dump N" (N counts the dumps from 0);
// each further line describes one widget of the visible windows (the named
// ones, every label and every button) as tab-separated fields: object name
// (or "-"), class, visible (1/0), global geometry "x,y,w,h", and its text with
// backslash, tab and line feed escaped as \\, \t and \n. Nothing secret is on
// the screen or in the widgets' texts.
namespace platform::application {

void installStateDumpIfRequested();

}  // namespace platform::application
