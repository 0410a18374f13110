// The two global records, statically initialised with their defaults.
#include "core/settings.h"

DisplayStateRecord DisplayState;
EngineSettingsRecord EngineSettings;
