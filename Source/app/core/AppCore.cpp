/*
 * Fills the inherited settings values as the object is constructed.
 */
#include "app/core/AppCore.h"

AppCore::AppCore()
{
    loadSettings(*this);
}
