// A second pupil search for colour eye images, for when the ordinary detection has put the pupil
// far from the corneal vertex: the best-voted circular edge near the middle of the picture.
#pragma once

class CEyeImage;

// 1 when a circle was found: the pupil found flag, its centre (µm from the picture centre) and
// all its radii (one radius, µm) are set. 0 otherwise, and the image is left as it was; callers
// clear the pupil first and store the result as its found flag.
int FindPupilByHough(CEyeImage* image);
