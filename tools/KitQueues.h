// The headless front ends settle a page by waiting for what the open scene's
// queues hold: the document controller's drawing queue and the page-load
// queues of its two reading views.
#pragma once

// Waits for the active scene's queues; true when any had work. Without
// neighbours, the page-load queues (the pages beside the one shown, loaded
// ahead for a turn) are neither waited for nor counted.
bool WaitKitQueues(bool neighbours = true);

// Drops the neighbour loads that have not begun: a read that ends after its
// snapshot turns no page. The one under way finishes when its view goes.
void CancelWaitingPageLoads();
