// VXConfig: the game's configuration program.
#include "configtool/CConfigApp.h"
#include "configtool/ConfigResources.h"

namespace {

CConfigApp g_theApp;

}  // namespace

int main()
{
    RegisterConfigToolResources();
    return AfxWinMain();
}
