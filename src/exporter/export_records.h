#pragma once

// The storage records the writers read.

#include "db/models/project.h"
#include "db/models/step.h"

namespace tesmora::exporter {

using Project = db::models::Project;
using Step = db::models::Step;

}  // namespace tesmora::exporter
