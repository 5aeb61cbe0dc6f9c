#pragma once
// Power-on state of each part of the DOS machine, for the machine's reset between tests. The
// program itself never includes this header.
void ResetTextScreen();
void ResetKeyboard();
void ResetSpeaker();
void ResetInterrupts();
void ResetHeap();
void ResetExitProcedures();
void ResetProgramStatus();
void ResetStandardError();
void ResetComPortHandles();
void ResetHostNotes();
