#pragma once

#include "reply.h"

#include <string>

// The file `name` below `folder`, as a reply with a content type from its extension and the
// validators of its version.
// Not found when the file is missing, is no regular file, or the name has a ".." part
// and so could reach outside the folder.
Reply fileReply(const std::string &folder, const std::string &name);
