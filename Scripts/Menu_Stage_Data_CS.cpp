#include "Scripts/Menu_Stage_Data_CS.h"

// Plain data set in the menu scene; the menu controller reads it.
