// A second pupil search for colour eye images, for when the ordinary detection has put the pupil
// far from the corneal vertex: the best-voted circular edge near the middle of the picture.
#pragma once

class CEyeImage;

// 1 when a circle was found: the pupil found flag, its centre (µm from the picture centre) and
// all its radii (one radius, µm) are set. 0 otherwise, and the image is left as it was; callers
// clear the pupil first and store the result as its found flag.
int FindPupilByHough(CEyeImage* image);

// The pupil results emptied: not found, centre (0, 0), every radius unset, sizes 0.
void ClearPupil(CEyeImage& image);

// Completes the colour eye image of a topography exam: geometry from the infrared image, the
// detections that are missing, a pupil far from the vertex replaced by the circle search, and
// its vertex placed by the limbus when both limbus circles are found. By default only a pupil
// this call has just detected is checked against the vertex; with anyPupil 1 a stored pupil is
// checked too.
void PrepareColorImage(CEyeImage& color, const CEyeImage& infrared, int anyPupil = 0);
