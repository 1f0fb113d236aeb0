#include "platform/framework/ContainerControl.h"
