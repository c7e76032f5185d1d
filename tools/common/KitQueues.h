// The headless front ends settle a page by waiting for what the open scene's
// queues hold: the document controller's drawing queue and the page-load
// queues of its two reading views.
#pragma once

// Waits for the active scene's queues; true when any had work. Without
// neighbours, the page-load queues (the pages beside the one shown, loaded
// ahead for a turn) are neither waited for nor counted.
bool WaitKitQueues(bool neighbours = true);

// Whether the reading views load the pages beside the one shown ahead of a
// turn; a read that ends after its snapshot turns it off before the open.
void SetKitLoadsNeighboursAhead(bool on);
