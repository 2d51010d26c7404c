#pragma once
// Routes the node-graph framework's own questions (its DialogProvider) through the prompt seam
// (prompts.hpp), so that one handler answers every box of the process. The framework cannot depend
// on the system, so system code installs this at start-up.

namespace plexora::prompts {

/// Makes the node graph ask through plexora::prompts. Idempotent; GUI thread only.
void routeGraphDialogs();

} // namespace plexora::prompts
