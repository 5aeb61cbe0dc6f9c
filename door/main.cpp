// Tolvane: a sysop chat door for RIP callers. The machine starts it as DOS starts a program.
#include "comm/comm_front.h"
#include "comm/uart_driver.h"
#include "config/command_line.h"
#include "door/chat_door.h"
#include "platform/dos/program.h"

bool ProgramAnswersBeforeBoot(int argc, char** argv) { return HandleInformationRequest(argc, argv); }

void ProgramMain() {
    UartInitAll();
    CommInit();
    RunChatDoor();
}
