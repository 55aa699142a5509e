// What the topography screens install at start-up on the summary screens' hooks.
#pragma once

// The reference surface dialog of the summary screens' "User reference surface..." command and
// the axial map child of the wavefront screens.
void RegisterTopographyDisplays();
