// The headless front ends settle a page by waiting for what the open scene's
// queues hold: the document controller's drawing queue and the page-load
// queues of its two reading views.
#pragma once

// Waits for the active scene's queues; true when any had work.
bool WaitKitQueues();
