#pragma once

// What the console sets before anything else, in main and in every program that runs its
// pieces: the core works as the console's (its wording, settings and connection) and reports
// through the console's sink. Called once per process.
void StartConsoleCore();
