// The program's end, once begun, holds for the rest of the process: nothing asks the operator
// any more (a message box takes its safe answer, a dialog does not open), so that the code that
// unwinds from an ended dialog cannot stop the way out.
#pragma once

void BeginProgramEnd();
bool IsProgramEnding();
// One line of the end's account on the program's log (standard error), prefixed "[End] ".
void LogProgramEnd(const char* text);
