/*
 * Shows the modal dialog in which the user picks, on three tabs, the columns that go into the
 * spreadsheet exports. Each tab holds a page whose controls are generated from a table of boxes; a
 * box's table row ties its control ids and place to one character of the settings. Opening the
 * dialog copies those characters into the check boxes, clicks change only the controls, and OK
 * writes all three pages back as '1' or '0'. The functions at the end tell whether a choice was
 * ever stored and offer the dialog when none was.
 */
#include "export/excel/ExcelSettingsDlg.h"

#include "platform/base/MessageBox.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/ImageResource.h"
#include "platform/ui/Bitmap.h"
#include "foundation/Helpers.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"

#include <cstring>
#include <map>

void RegisterExportExcelPictures();

namespace {

// The same number is the id of one box on the first page. They do not clash, because that box
// reports to its page while the tab control reports to the dialog.
constexpr int kTabId = 8064;
constexpr int kSelectAllLabelId = 8462;
// These three entries show a tick picture where the others have a check box. They have no flag, so
// neither Select All nor the stored settings touch them.
constexpr int kPictureIds[3] = {8248, 8249, 8250};
constexpr int kHeadingIds[3] = {8455, 8456, 8457};
const wchar_t* const kHeadings[3] = {L"Patient Unique ID (assigned by Korvane)", L"Exam Unique ID", L"Exam Type"};
// Left edges of the four box columns in dialog units. Tables number columns from 1, so column 4 is
// kColumnX[3], which is 373.
constexpr short kColumnX[4] = {21, 138, 256, 373};
constexpr COLORREF kChecked = RGB(0, 0, 255);
constexpr COLORREF kUnchecked = RGB(64, 64, 64);

// Each row gives the settings array, the index in it, the box id, the label id, the text, and the
// grid row and column counted from 1. The index is the position of the stored character, so
// changing one reassigns a flag that users have already saved. Indexes 34 to 38 have no box here,
// and this dialog leaves those characters as they are. Row 5 column 3 and row 6 column 1 stay free
// in all three tables for the tick pictures.
const PageBox kWFBoxes[] = {
    {kWF, 0, 8039, 8265, L"ID assigned by user", 1, 1},
    {kWF, 1, 8040, 8416, L"First Name", 1, 2},
    {kWF, 2, 8041, 8417, L"Middle Name", 1, 3},
    {kWF, 3, 8042, 8418, L"Last Name", 1, 4},
    {kWF, 4, 8043, 8266, L"DOB", 2, 1},
    {kWF, 5, 8044, 8295, L"Gender", 2, 2},
    {kWF, 6, 8045, 8267, L"Add Line 1", 2, 3},
    {kWF, 7, 8046, 8268, L"Add Line 2", 2, 4},
    {kWF, 8, 8047, 8269, L"City", 3, 1},
    {kWF, 9, 8048, 8270, L"State", 3, 2},
    {kWF, 10, 8049, 8419, L"Zip", 3, 3},
    {kWF, 11, 8050, 8420, L"Country", 3, 4},
    {kWF, 12, 8059, 8421, L"Workphn", 4, 1},
    {kWF, 13, 8060, 8422, L"Homephn", 4, 2},
    {kWF, 14, 8061, 8423, L"Email", 4, 3},
    {kWF, 15, 8062, 8424, L"Note", 4, 4},
    {kWF, 16, 8064, 8425, L"Group GUID", 5, 1},
    {kWF, 17, 8065, 8427, L"Group Name", 5, 2},
    {kWF, 18, 8051, 8428, L"Calibration Unique ID", 5, 4},
    {kWF, 19, 8067, 8429, L"Mode", 6, 2},
    {kWF, 20, 8069, 8430, L"Date", 6, 3},
    {kWF, 21, 8070, 8412, L"Time", 6, 4},
    {kWF, 22, 8071, 8413, L"Eye", 7, 1},
    {kWF, 23, 8073, 8414, L"Pre/post", 7, 2},
    {kWF, 24, 8074, 8415, L"SW", 7, 3},
    {kWF, 25, 8075, 8431, L"Physician Unique ID", 8, 1},
    {kWF, 26, 8079, 8432, L"Phys First Name", 8, 2},
    {kWF, 27, 8078, 8433, L"Phys Last Name", 8, 3},
    {kWF, 28, 8080, 8434, L"Operator Unique ID", 8, 4},
    {kWF, 29, 8081, 8435, L"Operator First Name", 9, 1},
    {kWF, 30, 8083, 8436, L"Operator Last Name", 9, 2},
    {kWF, 31, 8084, 8437, L"Exam Note", 9, 3},
    {kWF, 32, 8085, 8461, L"Angle K Dist", 9, 4},
    {kWF, 33, 8086, 8438, L"Angle K Degree", 10, 1},
    {kWF, 39, 8094, 8444, L"Pupil Center X", 10, 2},
    {kWF, 40, 8095, 8445, L"Pupil Center Y", 10, 3},
    {kWF, 41, 8096, 8446, L"Pupil Diameter", 10, 4},
    {kWF, 42, 8098, 8447, L"Scan Diameter", 11, 1},
    {kWF, 43, 8099, 8460, L"HaldenRef Sph, Cyl, Axis, VD", 11, 2},
    {kWF, 44, 8092, 8448, L"Ref1 Zone, Sph, Cyl, Axis, VD (zone size set in Settings)", 12, 1},
    {kWF, 45, 8082, 8449, L"Ref2 Zone, Sph, Cyl, Axis, VD", 13, 1},
    {kWF, 46, 8077, 8450, L"Ref3 Zone, Sph, Cyl, Axis, VD", 13, 3},
    {kWF, 47, 8104, 8451, L"Ref4 Zone, Sph, Cyl, Axis, VD", 14, 1},
    {kWF, 48, 8120, 8452, L"Entire Eye Zernike Coefficients 0 - 44: Z1 Zone (zone size set in Settings)", 15, 1},
    {kWF, 49, 8105, 8453, L"Entire Eye Zernike Coefficients 0 - 44: Z2 Zone", 16, 1},
    {kWF, 50, 8097, 8454, L"Entire Eye Zernike Coefficients 0 - 44: Z3 Zone", 16, 3},
    {kWF, 51, 8125, 8458, L"Entire Eye Zernike Coefficients 0 - 44: Full Scan Zone", 17, 1},
    {kWF, 52, 8076, 8426, L"Clinic Info", 7, 4},
    {kWFOpacity, 0, 8126, 8459, L"Opacity Grade", 18, 1},
};
// Indexes 0 to 31 mean the same columns as in the other two tables, but from 32 on they differ: 39
// is "BestFit Con-Asph" here and "Pupil Center X" in the others. A flag can therefore not be
// carried from one array to another by its index alone.
const PageBox kCTBoxes[] = {
    {kCT, 0, 8114, 8265, L"ID assigned by user", 1, 1},
    {kCT, 1, 8115, 8416, L"First Name", 1, 2},
    {kCT, 2, 8120, 8417, L"Middle Name", 1, 3},
    {kCT, 3, 8125, 8418, L"Last Name", 1, 4},
    {kCT, 4, 8128, 8266, L"DOB", 2, 1},
    {kCT, 5, 8129, 8295, L"Gender", 2, 2},
    {kCT, 6, 8130, 8267, L"Add Line 1", 2, 3},
    {kCT, 7, 8132, 8268, L"Add Line 2", 2, 4},
    {kCT, 8, 8134, 8269, L"City", 3, 1},
    {kCT, 9, 8135, 8270, L"State", 3, 2},
    {kCT, 10, 8137, 8419, L"Zip", 3, 3},
    {kCT, 11, 8138, 8420, L"Country", 3, 4},
    {kCT, 12, 8139, 8421, L"Workphn", 4, 1},
    {kCT, 13, 8140, 8422, L"Homephn", 4, 2},
    {kCT, 14, 8141, 8423, L"Email", 4, 3},
    {kCT, 15, 8142, 8424, L"Note", 4, 4},
    {kCT, 16, 8143, 8425, L"Group GUID", 5, 1},
    {kCT, 17, 8144, 8427, L"Group Name", 5, 2},
    {kCT, 18, 8145, 8428, L"Calibration Unique ID", 5, 4},
    {kCT, 19, 8146, 8429, L"Mode", 6, 2},
    {kCT, 20, 8147, 8430, L"Date", 6, 3},
    {kCT, 21, 8148, 8412, L"Time", 6, 4},
    {kCT, 22, 8149, 8413, L"Eye", 7, 1},
    {kCT, 23, 8150, 8414, L"Pre/post", 7, 2},
    {kCT, 24, 8151, 8415, L"SW", 7, 3},
    {kCT, 25, 8152, 8431, L"Physician Unique ID", 8, 1},
    {kCT, 26, 8153, 8432, L"Phys First Name", 8, 2},
    {kCT, 27, 8154, 8433, L"Phys Last Name", 8, 3},
    {kCT, 28, 8155, 8434, L"Operator Unique ID", 8, 4},
    {kCT, 29, 8156, 8435, L"Operator First Name", 9, 1},
    {kCT, 30, 8157, 8436, L"Operator Last Name", 9, 2},
    {kCT, 31, 8158, 8437, L"Exam Note", 9, 3},
    {kCT, 32, 8159, 8476, L"Limbal Center X", 9, 4},
    {kCT, 33, 8160, 8438, L"Limbal Center Y", 10, 1},
    {kCT, 34, 8161, 8439, L"Limbal Diameter", 10, 2},
    {kCT, 35, 8162, 8440, L"CentralPwr D and  MM", 10, 3},
    {kCT, 36, 8163, 8441, L"BestFit Sph Rad", 10, 4},
    {kCT, 37, 8164, 8442, L"BestFit Con-Central Rad", 11, 1},
    {kCT, 38, 8165, 8443, L"BestFit Con-Eccentricity", 11, 2},
    {kCT, 39, 8166, 8444, L"BestFit Con-Asph", 11, 3},
    {kCT, 40, 8167, 8445, L"RefPwr at <3mm Stp D, Stp Axis", 12, 1},
    {kCT, 41, 8168, 8446, L"RefPwr at <3mm Flt D, Flt Axis", 12, 3},
    {kCT, 42, 8169, 8447, L"Eff Ref Pwr", 11, 4},
    {kCT, 43, 8170, 8448, L"RefPwr at <3mm Astig D, Astig Axis", 13, 1},
    {kCT, 44, 8171, 8449, L"SimK Stp D, Stp mm, Stp Deg", 13, 3},
    {kCT, 45, 8172, 8477, L"SimK Flt D, Flt mm, Flt Deg", 13, 4},
    {kCT, 46, 8173, 8450, L"SimK Avg D, mm", 14, 1},
    {kCT, 47, 8174, 8451, L"SimK Delta D, Delta Deg", 14, 2},
    {kCT, 48, 8175, 8452, L"I-S", 14, 3},
    {kCT, 49, 8176, 8453, L"AvgPwer at 0mm, at 1mm, at 2mm, at 3mm, at 4mm, at 5mm, at 6mm, at 7mm, at 8mm, at 9mm, at 10mm, (as available)", 15, 1},
    {kCT, 50, 8177, 8454, L"Stp Semi1 at <3 D, mm, Deg", 16, 1},
    {kCT, 51, 8178, 8475, L"Stp Semi2 at <3 D, mm, Deg", 16, 2},
    {kCT, 52, 8179, 8426, L"Flt Semi1 at <3 D, mm, Deg", 16, 3},
    {kCT, 53, 8180, 8459, L"Flt Semi2 at <3 D, mm, Deg", 16, 4},
    {kCT, 54, 8181, 8473, L"Stp Semi1 @ 3-5 D, mm, Deg", 17, 1},
    {kCT, 55, 8182, 8460, L"Stp Semi2 @ 3-5 D, mm, Deg", 17, 2},
    {kCT, 56, 8183, 8461, L"Flt Semi1 @ 3-5 D, mm, Deg", 17, 3},
    {kCT, 57, 8184, 8474, L"Flt Semi2 @ 3-5 D, mm, Deg", 17, 4},
    {kCT, 58, 8185, 8464, L"Stp Semi1 @ 5-7 D, mm, Deg", 18, 1},
    {kCT, 59, 8186, 8465, L"Stp Semi2 @ 5-7 D, mm, Deg", 18, 2},
    {kCT, 60, 8187, 8466, L"Flt Semi1 @ 5-7 D, mm, Deg", 18, 3},
    {kCT, 61, 8188, 8467, L"Flt Semi2 @ 5-7 D, mm, Deg", 18, 4},
    {kCT, 62, 8189, 8468, L"Corneal SphAberr@6mm", 19, 1},
    {kCT, 63, 8190, 8469, L"Corneal Zernike Coefficients 0 - 44 Zone Z1 (zone size as set in settings)", 19, 2},
    {kCT, 64, 8191, 8470, L"Corneal Zernike Coefficients 0 - 44 Zone Z2", 20, 1},
    {kCT, 65, 8192, 8471, L"Corneal Zernike Coefficients 0 - 44 Zone Z3", 20, 3},
    {kCT, 66, 8136, 8472, L"Corneal Zernike Coefficients 0 - 44 Zone Full scan size", 21, 1},
    {kCT, 67, 8251, 8458, L"Clinic Info", 7, 4},
};
// The last two rows are kept in other settings fields, not in the array of the 89 rows before
// them, which is why their index starts again at 0.
const PageBox kWFCTBoxes[] = {
    {kWFCT, 0, 8195, 8265, L"ID assigned by user", 1, 1},
    {kWFCT, 1, 8196, 8416, L"First Name", 1, 2},
    {kWFCT, 2, 8197, 8417, L"Middle Name", 1, 3},
    {kWFCT, 3, 8198, 8418, L"Last Name", 1, 4},
    {kWFCT, 4, 8199, 8266, L"DOB", 2, 1},
    {kWFCT, 5, 8200, 8295, L"Gender", 2, 2},
    {kWFCT, 6, 8201, 8267, L"Add Line 1", 2, 3},
    {kWFCT, 7, 8202, 8268, L"Add Line 2", 2, 4},
    {kWFCT, 8, 8203, 8269, L"City", 3, 1},
    {kWFCT, 9, 8204, 8270, L"State", 3, 2},
    {kWFCT, 10, 8205, 8419, L"Zip", 3, 3},
    {kWFCT, 11, 8206, 8420, L"Country", 3, 4},
    {kWFCT, 12, 8207, 8421, L"Workphn", 4, 1},
    {kWFCT, 13, 8208, 8422, L"Homephn", 4, 2},
    {kWFCT, 14, 8209, 8423, L"Email", 4, 3},
    {kWFCT, 15, 8210, 8424, L"Note", 4, 4},
    {kWFCT, 16, 8211, 8425, L"Group GUID", 5, 1},
    {kWFCT, 17, 8212, 8427, L"Group Name", 5, 2},
    {kWFCT, 18, 8213, 8428, L"Calibration Unique ID", 5, 4},
    {kWFCT, 19, 8214, 8429, L"Mode", 6, 2},
    {kWFCT, 20, 8215, 8430, L"Date", 6, 3},
    {kWFCT, 21, 8216, 8412, L"Time", 6, 4},
    {kWFCT, 22, 8217, 8413, L"Eye", 7, 1},
    {kWFCT, 23, 8218, 8414, L"Pre/post", 7, 2},
    {kWFCT, 24, 8219, 8415, L"SW", 7, 3},
    {kWFCT, 25, 8220, 8431, L"Physician Unique ID", 8, 1},
    {kWFCT, 26, 8221, 8432, L"Phys First Name", 8, 2},
    {kWFCT, 27, 8222, 8433, L"Phys Last Name", 8, 3},
    {kWFCT, 28, 8223, 8434, L"Operator Unique ID", 8, 4},
    {kWFCT, 29, 8224, 8435, L"Operator First Name", 9, 1},
    {kWFCT, 30, 8225, 8436, L"Operator Last Name", 9, 2},
    {kWFCT, 31, 8226, 8437, L"Exam Note", 9, 3},
    {kWFCT, 32, 8227, 8494, L"Angle K Dist", 9, 4},
    {kWFCT, 33, 8228, 8438, L"Angle K Degree", 10, 1},
    {kWFCT, 34, 8229, 8439, L"Angle A Dist", 10, 2},
    {kWFCT, 35, 8230, 8440, L"Angle A Degree", 10, 3},
    {kWFCT, 36, 8231, 8441, L"Limbal Center X", 10, 4},
    {kWFCT, 37, 8232, 8442, L"Limbal Center Y", 11, 1},
    {kWFCT, 38, 8233, 8443, L"Limbal Diameter", 11, 2},
    {kWFCT, 39, 8234, 8444, L"Pupil Center X", 11, 3},
    {kWFCT, 40, 8235, 8445, L"Pupil Center Y", 11, 4},
    {kWFCT, 41, 8236, 8446, L"Pupil Diameter", 12, 1},
    {kWFCT, 42, 8237, 8447, L"Scan Diameter", 12, 2},
    {kWFCT, 43, 8238, 8495, L"HaldenRef Sph, Cyl, Axis, VD", 12, 3},
    {kWFCT, 44, 8239, 8448, L"Ref1 Zone, Sph, Cyl, Axis, VD (zone size set in Settings)", 13, 1},
    {kWFCT, 45, 8240, 8449, L"Ref2 Zone, Sph, Cyl, Axis, VD", 13, 3},
    {kWFCT, 46, 8241, 8450, L"Ref3 Zone, Sph, Cyl, Axis, VD", 14, 1},
    {kWFCT, 47, 8242, 8451, L"Ref4 Zone, Sph, Cyl, Axis, VD", 14, 3},
    {kWFCT, 48, 8243, 8452, L"Entire Eye Zernike Coefficients 1 - 44: Z1 Zone (zone size set in Settings)", 15, 1},
    {kWFCT, 49, 8244, 8453, L"Entire Eye Zernike Coefficients 1 - 44: Z2 Zone", 16, 1},
    {kWFCT, 50, 8245, 8454, L"Entire Eye Zernike Coefficients 1 - 44: Z3 Zone", 16, 3},
    {kWFCT, 51, 8246, 8458, L"Entire Eye Zernike Coefficients 1 - 44: Full Scan Zone", 17, 1},
    {kWFCT, 52, 8136, 8426, L"CentralPwr D and  MM", 18, 1},
    {kWFCT, 53, 8137, 8459, L"BestFit Sph Rad", 18, 2},
    {kWFCT, 54, 8138, 8496, L"BestFit Con-Central Rad", 18, 3},
    {kWFCT, 55, 8139, 8460, L"BestFit Con-Eccentricity", 19, 1},
    {kWFCT, 56, 8140, 8497, L"BestFit Con-Asph", 19, 2},
    {kWFCT, 57, 8144, 8474, L"RefPwr at <3mm Stp D, Stp Axis", 19, 3},
    {kWFCT, 58, 8141, 8464, L"RefPwr at <3mm Flt D, Flt Axis", 20, 1},
    {kWFCT, 59, 8142, 8465, L"Eff Ref Pwr", 20, 3},
    {kWFCT, 60, 8143, 8466, L"RefPwr at <3mm Astig D, Astig Axis", 21, 1},
    {kWFCT, 61, 8101, 8467, L"SimK Stp D, Stp mm, Stp Deg", 21, 3},
    {kWFCT, 62, 8102, 8468, L"SimK Flt D, Flt mm, Flt Deg", 21, 4},
    {kWFCT, 63, 8145, 8469, L"SimK Avg D, mm", 22, 1},
    {kWFCT, 64, 8146, 8470, L"SimK Delta D, Delta Deg", 22, 2},
    {kWFCT, 65, 8106, 8471, L"I-S", 22, 3},
    {kWFCT, 66, 8147, 8472, L"AvgPwer at 0mm, at 1mm, at 2mm, at 3mm, at 4mm, at 5mm, at 6mm, at 7mm, at 8mm, at 9mm, at 10mm, (as available)", 23, 1},
    {kWFCT, 67, 8110, 8498, L"Stp Semi1 at <3 D, mm, Deg", 24, 1},
    {kWFCT, 68, 8111, 8473, L"Stp Semi2 at <3 D, mm, Deg", 24, 2},
    {kWFCT, 69, 8112, 8271, L"Flt Semi1 at <3 D, mm, Deg", 24, 3},
    {kWFCT, 70, 8113, 8475, L"Flt Semi2 at <3 D, mm, Deg", 24, 4},
    {kWFCT, 71, 8116, 8476, L"Stp Semi1 @ 3-5 D, mm, Deg", 25, 1},
    {kWFCT, 72, 8117, 8477, L"Stp Semi2 @ 3-5 D, mm, Deg", 25, 2},
    {kWFCT, 73, 8118, 8478, L"Flt Semi1 @ 3-5 D, mm, Deg", 25, 3},
    {kWFCT, 74, 8119, 8479, L"Flt Semi2 @ 3-5 D, mm, Deg", 25, 4},
    {kWFCT, 75, 8121, 8480, L"Stp Semi1 @ 5-7 D, mm, Deg", 26, 1},
    {kWFCT, 76, 8122, 8481, L"Stp Semi2 @ 5-7 D, mm, Deg", 26, 2},
    {kWFCT, 77, 8123, 8482, L"Flt Semi1 @ 5-7 D, mm, Deg", 26, 3},
    {kWFCT, 78, 8124, 8483, L"Flt Semi2 @ 5-7 D, mm, Deg", 26, 4},
    {kWFCT, 79, 8126, 8484, L"Corneal SphAberr@6mm", 27, 1},
    {kWFCT, 80, 8127, 8485, L"Corneal Zernike Coefficients 0 - 44 Zone Z1 (zone size as set in settings)", 27, 2},
    {kWFCT, 81, 8131, 8486, L"Corneal Zernike Coefficients 0 - 44 Zone Z2", 28, 1},
    {kWFCT, 82, 8133, 8487, L"Corneal Zernike Coefficients 0 - 44 Zone Z3", 28, 3},
    {kWFCT, 83, 8148, 8488, L"Corneal Zernike Coefficients 0 - 44 Zone Full scan size", 29, 1},
    {kWFCT, 84, 8149, 8489, L"Internal Zernike Coefficients 0 - 44 Zone Z1 (zone size as set in settings)", 29, 3},
    {kWFCT, 85, 8150, 8490, L"Internal Zernike Coefficients 0 - 44 Zone Z2", 30, 1},
    {kWFCT, 86, 8151, 8491, L"Internal Zernike Coefficients 0 - 44 Zone Z3", 30, 3},
    {kWFCT, 87, 8152, 8492, L"Internal Zernike Coefficients 0 - 44 Zone Full scan size", 31, 1},
    {kWFCT, 88, 8252, 8461, L"Clinic Info", 7, 4},
    {kWFCTOrlith, 0, 8153, 8493, L"Orlith Index", 32, 1},
    {kWFCTOpacity, 0, 8154, 8463, L"Opacity Grade", 17, 3},
};

// The number after each table is its row count, written by hand: 49, 68 and 91. It must change
// with the table, since every loop over the boxes runs to it. The third page has 32 grid rows and
// so uses a step of 11: its last row starts at 15 + 11 * 31 = 356, inside the height of 383, where
// a step of 16 would put it at 511.
const PageLayout kWFLayout{309, 497, 360, 8072, kWFBoxes, 49, 18, 16, 10, 13, 373, 7};
const PageLayout kCTLayout{310, 495, 364, 8193, kCTBoxes, 68, 18, 16, 10, 13, 373, 7};
const PageLayout kWFCTLayout{311, 534, 383, 8194, kWFCTBoxes, 91, 15, 11, 10, 11, 372, 6};

// Label widths follow their texts: about four dialog units a character of the 8-point face.
short LabelWidth(const wchar_t* text, short x)
{
  // "City" gets 4 * 4 + 6 = 22 units. The limit keeps a label from running past 495, near the
  // page's right edge: "SimK Flt D, Flt mm, Flt Deg" has 27 characters and wants 114, but in
  // column 4 it starts at 386 and gets 109.
  const int wanted = 4 * (int)std::wcslen(text) + 6;
  return (short)std::min(wanted, 495 - x);
}

// The dialog template points into the item vector beside it, so the two must live together and the
// vector must not grow once the template is set.
struct BuiltTemplate {
  std::vector<DialogItem> items;
  DialogTemplate dialog;
};

// Builds a page's template on first use and returns the kept one afterwards, so opening the dialog
// again costs no rebuild. The reference stays good for the rest of the program, because map
// entries do not move when others are added.
const DialogTemplate& PageTemplate(const PageLayout& p)
{
  static std::map<UINT, BuiltTemplate> built;
  auto found = built.find(p.templateId);
  if (found != built.end()) return found->second.dialog;
  BuiltTemplate& t = built[p.templateId];
  // Grid rows count from 1: row 5 of the first page lies at 18 + 16 * 4 = 82.
  auto rowY = [&](int row) { return (short)(p.firstRowY + p.rowStep * (row - 1)); };
  const short labelDrop = 1;
  // Pictures, Select All box, flag boxes, then labels: the order the controls are bound in.
  const short pictureX[3] = {21, kColumnX[2], kColumnX[0]};
  // The first picture stands above the grid, beside the Select All box. The other two fill the
  // cells that the tables leave free, row 5 column 3 and row 6 column 1.
  const short pictureY[3] = {(short)p.firstPictureY, rowY(5), rowY(6)};
  for (int k = 0; k < 3; ++k)
    t.items.push_back({kPictureIds[k], ControlKind::Picture, L"", pictureX[k], pictureY[k], 13, 11, SS_BITMAP});
  t.items.push_back({p.selectAllId, ControlKind::Button, L"", (short)p.selectAllX, 2, 13, 13, BS_AUTOCHECKBOX | WS_TABSTOP});
  // Boxes are created without text and their captions follow as separate static controls. That
  // lets OnCtlColor colour a caption by the state of its box, and it is why OnLButtonDown has to
  // handle clicks on the captions.
  for (int k = 0; k < p.count; ++k) {
    const PageBox& b = p.boxes[k];
    t.items.push_back({b.boxId, ControlKind::Button, L"", kColumnX[b.column - 1], rowY(b.row), (short)p.boxWidth,
                       (short)p.boxHeight, BS_AUTOCHECKBOX | WS_TABSTOP});
  }
  t.items.push_back({kSelectAllLabelId, ControlKind::Static, L"Select All", (short)(p.selectAllX + 16), 4, 40, 10, 0});
  for (int k = 0; k < p.count; ++k) {
    const PageBox& b = p.boxes[k];
    const short x = (short)(kColumnX[b.column - 1] + 13);
    // Captions sit a little below the top of their box: 2 units on the pages with a step of 16, 1
    // unit on the tight page with a step of 11.
    t.items.push_back({b.labelId, ControlKind::Static, b.label, x, (short)(rowY(b.row) + labelDrop + (p.rowStep > 11 ? 1 : 0)),
                       LabelWidth(b.label, x), 10, 0});
  }
  for (int k = 0; k < 3; ++k) {
    const short x = (short)(pictureX[k] + 13);
    const short y = (short)(k == 0 ? 6 : pictureY[k] + labelDrop + (p.rowStep > 11 ? 1 : 0));
    t.items.push_back({kHeadingIds[k], ControlKind::Static, kHeadings[k], x, y, LabelWidth(kHeadings[k], x), 10, 0});
  }
  // This comes after the last push_back because it stores the address of the items; a later
  // addition could move them and leave the template with a dangling pointer.
  t.dialog = DialogTemplate{p.templateId, L"", L"MS Shell Dlg", 8, p.cx, p.cy, WS_CHILD | WS_BORDER, t.items.data(),
                            (int)t.items.size()};
  return t.dialog;
}

const DialogItem kDialogItems[] = {
    {IDCANCEL, ControlKind::Button, L"Cancel", 122, 339, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 218, 339, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
// The tab control is not among the items; OnInitDialog creates it. The final 2 is the item count
// and must follow kDialogItems.
const DialogTemplate kDialogTemplate{308, L"Spreadsheet Settings", L"Microsoft Sans Serif", 10, 396, 356,
                                     DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, kDialogItems, 2};

// Finds the settings character behind a box, for both reading and writing. The last three fields
// are single characters, so their index is ignored. The callers use the result without a check, so
// a new field in a table needs its case here, and an index must lie within its array.
char* FlagChar(ExcelFlagField field, int index)
{
  switch (field) {
  case kWF: return &g_Settings.excelWfColumns[index];
  case kCT: return &g_Settings.excelCtColumns[index];
  case kWFCT: return &g_Settings.excelWfCtColumns[index];
  case kWFOpacity: return &g_NewSettings.excelWfExtraColumns[0];
  case kWFCTOrlith: return &g_NewSettings.excelWfCtExtraColumns[0];
  case kWFCTOpacity: return &g_NewSettings.excelWfCtExtraColumns[1];
  }
  return nullptr;
}

// The program's own tick picture; empty when it cannot be decoded.
bool LoadTick(CBitmap& tick)
{
  // Registration comes before the lookup, so that the tick can be found among the image resources.
  RegisterExportExcelPictures();
  const CImageResource* resource = FindImageResource(kTickPicture);
  CDecodedImage image;
  if (!resource || !DecodePng(resource->data, resource->size, image)) return false;
  BYTE* bits = tick.CreateDIBSection(image.width, image.height);
  if (!bits) return false;
  // The length is the smaller of the decoded pixels and the bitmap's height times stride, so a
  // difference in row padding cannot make the copy overrun either buffer.
  std::memcpy(bits, image.pixels.data(), std::min(image.pixels.size(), (size_t)image.height * CBitmap::Stride(image.width)));
  return true;
}

}  // namespace

// Makes one button and one static per table row before any window exists. m_boxes[k], m_labels[k]
// and layout.boxes[k] belong together throughout the class, so the three must keep the same order
// and length. The controls are held by pointer, which keeps their addresses fixed for the
// comparison in OnCtlColor.
CExcelSettingsPage::CExcelSettingsPage(const PageLayout& layout, CWnd* parent)
    : CDialog(PageTemplate(layout), parent), m_layout(layout)
{
  for (int k = 0; k < layout.count; ++k) {
    m_boxes.push_back(std::make_unique<CButton>());
    m_labels.push_back(std::make_unique<CStatic>());
  }
}

CExcelSettingsPage::~CExcelSettingsPage() = default;

// Only attaches the control objects to their windows. No check state passes through here, so
// UpdateData neither reads nor changes the settings; LoadFlags and StoreFlags of the dialog do
// that.
void CExcelSettingsPage::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  for (int k = 0; k < 3; ++k) DDX_Control(dx, kPictureIds[k], m_pictures[k]);
  DDX_Control(dx, m_layout.selectAllId, m_selectAll);
  for (int k = 0; k < m_layout.count; ++k) DDX_Control(dx, m_layout.boxes[k].boxId, *m_boxes[k]);
  DDX_Control(dx, kSelectAllLabelId, m_selectAllLabel);
  for (int k = 0; k < m_layout.count; ++k) DDX_Control(dx, m_layout.boxes[k].labelId, *m_labels[k]);
}

// The ids come from the page's table and differ from page to page, so they are searched at run
// time and not listed in a fixed message map. Anything but a click on Select All or a flag box
// goes on to the base class.
bool CExcelSettingsPage::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const int id = LOWORD(wParam);
    if (id == m_layout.selectAllId) {
      OnSelectAll();
      result = 0;
      return true;
    }
    for (int k = 0; k < m_layout.count; ++k)
      if (m_layout.boxes[k].boxId == id) {
        OnBoxClicked();
        result = 0;
        return true;
      }
  }
  return CDialog::DispatchMapped(msg, wParam, lParam, result);
}

// Caption colours depend on the check states, and setting a box from code does not recolour its
// caption. Code that changes boxes must therefore end with this call, as both click handlers and
// OnInitDialog do.
void CExcelSettingsPage::Repaint()
{
  Invalidate(FALSE);
  ApplyControlColors();
}

// Runs after the box has changed and works out Select All afresh from all boxes: with 48 of 49
// checked it is cleared, and checking the last one sets it.
void CExcelSettingsPage::OnBoxClicked()
{
  bool all = true;
  for (const auto& box : m_boxes) all = all && box->GetCheck() == BST_CHECKED;
  m_selectAll.SetCheck(all ? BST_CHECKED : BST_UNCHECKED);
  Repaint();
}

// Copies the state that Select All already has to every box, so a caller must switch Select All
// first. SetCheck sends no click message, so the boxes do not call OnBoxClicked in turn.
void CExcelSettingsPage::OnSelectAll()
{
  const int state = m_selectAll.GetCheck();
  for (const auto& box : m_boxes) box->SetCheck(state);
  Repaint();
}

// Changes only the text colour and keeps the base class's brush. Captions are blue while their box
// is checked and dark grey otherwise; the three headings have no box and are always blue.
HBRUSH CExcelSettingsPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
  HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
  const int id = wnd ? wnd->GetDlgCtrlID() : 0;
  if (id == kSelectAllLabelId) {
    dc->SetTextColor(m_selectAll.GetCheck() == BST_CHECKED ? kChecked : kUnchecked);
    return brush;
  }
  for (int heading : kHeadingIds)
    if (id == heading) {
      dc->SetTextColor(kChecked);
      return brush;
    }
  for (int k = 0; k < m_layout.count; ++k)
    if (wnd == m_labels[k].get()) {
      dc->SetTextColor(m_boxes[k]->GetCheck() == BST_CHECKED ? kChecked : kUnchecked);
      break;
    }
  return brush;
}

// Makes a click on a caption act like a click on its box. The mouse message reaches the page and
// not the box, so the state is switched here by hand and the matching handler is called
// afterwards.
void CExcelSettingsPage::OnLButtonDown(UINT, CPoint point)
{
  // The press's own place rather than the cursor's, which may have moved on since.
  CPoint screen = point;
  ClientToScreen(&screen);
  // The point is taken through screen coordinates, because each label measures in its own client
  // area. A label not yet bound to a window never matches.
  auto hit = [&](CStatic& label) {
    if (!label.m_hWnd) return false;
    CPoint p = screen;
    label.ScreenToClient(&p);
    CRect r;
    label.GetClientRect(&r);
    // The gap between a box and its label belongs to the label.
    r.left -= 5;
    // A few pixels on the right are accepted too, so a click just past the last letter still
    // counts.
    r.right += 3;
    return r.PtInRect(p) != FALSE;
  };
  if (hit(m_selectAllLabel)) {
    // The switch must come before OnSelectAll, which hands the state it finds here to all boxes.
    m_selectAll.SetCheck(m_selectAll.GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    OnSelectAll();
    return;
  }
  for (int k = 0; k < m_layout.count; ++k)
    if (hit(*m_labels[k])) {
      m_boxes[k]->SetCheck(m_boxes[k]->GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      OnBoxClicked();
      return;
    }
}

CExcelSettingsWFpage::CExcelSettingsWFpage(CWnd* parent) : CExcelSettingsPage(kWFLayout, parent) {}
CExcelSettingsCTpage::CExcelSettingsCTpage(CWnd* parent) : CExcelSettingsPage(kCTLayout, parent) {}
CExcelSettingsWFCTpage::CExcelSettingsWFCTpage(CWnd* parent) : CExcelSettingsPage(kWFCTLayout, parent) {}

// The order of m_pages must match the order in which OnInitDialog inserts the tabs, since the
// selected tab's number is used as the index. A nonzero startCleared opens the dialog with all
// boxes empty in place of the stored choice.
CExcelSettingsDlg2::CExcelSettingsDlg2(CWnd* parent, int startCleared)
    : CDialog(kDialogTemplate, parent), m_startCleared(startCleared), m_pages{&m_wfPage, &m_ctPage, &m_wfctPage}
{
}

// The pages are modeless windows, so closing the dialog does not end them by itself. The test
// skips pages that were never created or whose window has already gone with its parent.
CExcelSettingsDlg2::~CExcelSettingsDlg2()
{
  for (CExcelSettingsPage* page : m_pages)
    if (page->m_hWnd) page->DestroyWindow();
}

void CExcelSettingsDlg2::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDCANCEL, m_cancel);
  DDX_Control(dx, IDOK, m_ok);
}

bool CExcelSettingsDlg2::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const korvane::ui::MessageMap<CExcelSettingsDlg2> map{
      korvane::ui::MapNotify(kTabId, TCN_SELCHANGE, &CExcelSettingsDlg2::OnSelchangeTab)};
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CExcelSettingsDlg2::OnInitDialog()
{
  CDialog::OnInitDialog();
  UpdateData(FALSE);
  // In dialog units, turned into pixels by MapDialogRect. The area ends at 3 + 336 = 339, exactly
  // where the Cancel and OK buttons begin.
  CRect tabRect(7, 3, 7 + 380, 3 + 336);
  MapDialogRect(&tabRect);
  m_tab.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, tabRect, this, kTabId);
  m_tab.InsertItem(0, L"WF Parameters");
  m_tab.InsertItem(1, L"CT Parameters");
  m_tab.InsertItem(2, L"WF and CT Parameters");
  for (CExcelSettingsPage* page : m_pages) {
    // The pages are children of the tab control, so it must exist first. UpdateData then binds
    // their controls, which LoadFlags and ClearAll need.
    page->CreateModeless(&m_tab);
    page->UpdateData(FALSE);
  }
  // Clearing affects only the boxes shown. The stored flags stay until OK, so Cancel keeps the
  // earlier choice even when the dialog started empty.
  if (m_startCleared) ClearAll();
  else LoadFlags();
  for (CExcelSettingsPage* page : m_pages) page->Repaint();

  CRect client;
  m_tab.GetClientRect(&client);
  // Leaves 25 pixels at the top for the row of tabs, so the page does not cover them.
  client.top += 25;
  for (CExcelSettingsPage* page : m_pages) page->MoveWindow(client, TRUE);
  m_pages[0]->ShowWindow(SW_SHOW);
  m_pages[1]->ShowWindow(SW_HIDE);
  m_pages[2]->ShowWindow(SW_HIDE);
  // m_curTab must name the page that is visible, because OnSelchangeTab hides that one before it
  // shows the next.
  m_curTab = 0;
  m_tab.SetCurSel(0);

  if (g_IsQuenbyEdition) {
    CRect window;
    GetWindowRect(&window);
    // Shrinks the whole window, frame included: 1000 by 900 pixels become 660 by 693. CenterWindow
    // comes afterwards so that it centres the final size.
    SetWindowPos(nullptr, 0, 0, RoundToInt(0.66 * window.Width()), RoundToInt(0.77 * window.Height()),
                 SWP_NOMOVE | SWP_NOZORDER);
  }
  CenterWindow();

  CBitmap tick;
  // One decoded tick serves the three pictures of every page. If it cannot be loaded, the pictures
  // stay empty and the dialog still opens.
  const bool loaded = LoadTick(tick);
  for (CExcelSettingsPage* page : m_pages)
    for (int k = 0; k < 3; ++k) page->Picture(k).SetBitmap(loaded ? &tick : nullptr);
  return TRUE;
}

// Only '1' counts as chosen; '0' and a character that was never set both show an empty box. Select
// All is worked out here as well, because setting boxes from code does not trigger OnBoxClicked.
void CExcelSettingsDlg2::LoadFlags()
{
  for (CExcelSettingsPage* page : m_pages) {
    bool all = true;
    for (int k = 0; k < page->BoxCount(); ++k) {
      const PageBox& b = page->Layout().boxes[k];
      const bool on = *FlagChar(b.field, b.index) == '1';
      page->Box(k).SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
      all = all && on;
    }
    page->SelectAll().SetCheck(all ? BST_CHECKED : BST_UNCHECKED);
  }
}

void CExcelSettingsDlg2::ClearAll()
{
  for (CExcelSettingsPage* page : m_pages) {
    page->SelectAll().SetCheck(BST_UNCHECKED);
    for (int k = 0; k < page->BoxCount(); ++k) page->Box(k).SetCheck(BST_UNCHECKED);
  }
}

// Writes all three pages, not just the visible one, so changes made before switching tabs are
// kept. Characters without a box are left alone.
void CExcelSettingsDlg2::StoreFlags()
{
  for (CExcelSettingsPage* page : m_pages)
    for (int k = 0; k < page->BoxCount(); ++k) {
      const PageBox& b = page->Layout().boxes[k];
      *FlagChar(b.field, b.index) = page->Box(k).GetCheck() == BST_CHECKED ? '1' : '0';
    }
}

void CExcelSettingsDlg2::OnOK()
{
  // The flags are read from the boxes before the base class closes the dialog. Cancel has no
  // handler here, so it leaves the settings unchanged.
  StoreFlags();
  CDialog::OnOK();
}

void CExcelSettingsDlg2::OnSelchangeTab(NMHDR*, LRESULT* result)
{
  m_pages[m_curTab]->ShowWindow(SW_HIDE);
  m_curTab = m_tab.GetCurSel();
  // GetCurSel gives -1 when no tab is selected; the first page is then shown, and the index stays
  // within the three pages.
  if (m_curTab < 0 || m_curTab > 2) m_curTab = 0;
  m_pages[m_curTab]->ShowWindow(SW_SHOW);
  *result = 0;
}

// The first character of the combined table stands for all settings. StoreFlags writes '0' or '1'
// there even if nothing is chosen, so any other value, such as a zero byte, means that OK was
// never pressed with these settings.
bool ExcelSettingsAreSet()
{
  const char c = g_Settings.excelWfCtColumns[0];
  return c == '0' || c == '1';
}

// Asks only while nothing has been stored, so it can be called before each export. The dialog is
// opened with the stored flags, and unset ones appear as empty boxes. If the user declines, the
// result is false, and the notice that the exam will not be saved appears only for an automatic
// record.
bool EnsureExcelSettings(CWnd* parent, bool automaticRecord)
{
  if (ExcelSettingsAreSet()) return true;
  if (AskYesNo(L"The spreadsheet settings is not set yet.  \nSet the spreadsheet now?  \n\n(You can also set the "
               L"spreadsheet settings in the Settings dialog.)",
               FALSE, FALSE)) {
    auto dialog = std::make_unique<CExcelSettingsDlg2>(parent, 0);
    dialog->DoModal();
    return true;
  }
  if (automaticRecord) InfoBox(L"The exam will not be saved to excel file.");
  return false;
}
