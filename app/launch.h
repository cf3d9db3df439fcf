#pragma once

// The launch sequence: About text, the startup window (unless "parm" lies in the resources folder), the welcome
// window and the version check, each finished before the next. Returns early once a quit has been asked for.
void Global_Initialise();

// Runs the version check; kept as its own step so the launch reads as the user meets it.
void Global_CheckET();

// Asked by Quit while the launch is still running: no further launch window is shown.
void Global_StopLaunch();
bool Global_LaunchStopped();
