#pragma once

// The application-level menu commands, apart from the application object so they can be tested on their own.

// Shows the startup window modelessly: the open one comes to the front, or a fresh one is built.
void Global_ShowAbout();

// Turns the version check off, or on and runs it at once; the item's text then follows the flag.
void Global_ToggleWebCheck();
