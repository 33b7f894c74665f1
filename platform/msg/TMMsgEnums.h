#pragma once
// Enumerations of the task manager's message definitions that the library
// passes by number. Only the numbers mean anything to the library, so the
// enumerations name no values: write static_cast<TMMsg::SubTaskType>(2).
namespace TMMsg {

enum SubTaskType : int {};  // 1 administrative, 2 backup, 3 restore, 4 ...

}  // namespace TMMsg
