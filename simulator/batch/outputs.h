#pragma once
// The files a batch run writes, checked before its first cycle and locked for the whole run:
// a run that could not write one fails at once instead of after its last cycle, and two runs
// never write one file at the same time.
//
// A file the run appends to is locked as shared/appendlock.h tells, one it replaces whole as
// shared/replacelock.h tells.

#include <string>
#include <vector>

#include "shared/appendlock.h"
#include "shared/refusal.h"
#include "shared/replacelock.h"

namespace tavo {

enum class OutputKind { appended, replaced };

// What a file under an output's name holds, for which names may be one file: the statistics log
// that --log and an events file's `log` switch between is one log, and the event saves of one
// name are one file written at their moments. A world saved (--save, an event's `save`) may go
// over a world the run loads (--load, an event's `load`): that is how a run is resumed. Any other
// two are refused.
enum class Content { other, log, worldSaved, worldSavedByEvent };

struct BatchOutput {
  std::string option;  // "--log", "--save", ... as the user named it; "--events line N" for one
  std::string path;    // for a name with "{cycle}", every name it stands for
  OutputKind kind = OutputKind::replaced;
  Content content = Content::other;
};

// A file the run reads: the options' and the events file's (the events file itself too).
struct BatchInput {
  std::string option;
  std::string path;
  bool world = false;  // a status file
};

// Refuses (status 2) two outputs that are one file, by name, through a symbolic link or as
// hard links, and an output that is one of the inputs, by the rules of Content.
void refuseSharedFiles(const std::vector<BatchOutput>& outputs,
                       const std::vector<BatchInput>& inputs);

// Whether `name` is one of the names `pattern` stands for ("{cycle}" any cycle number).
bool mayBeNamed(const std::string& pattern, const std::string& name);

// Fails as writing it would, without writing anything: the folder is missing or may not be
// written, or the name is a folder or a file that may not be written. Failure with its code.
void requireWritableOutput(const BatchOutput& output);

}  // namespace tavo
