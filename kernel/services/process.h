// The process family's set-up, before the image runs.
#pragma once

// Sets up what the process services share between the program and the
// processes it starts, and names this process after its image.
void process_init();
