#include "Source/amp/RigvalePreampModels.h"

#include "Source/amp/Ac30Preamp.h"
#include "Source/amp/BassmanPreamp.h"
#include "Source/amp/Evh5153Preamp.h"
#include "Source/amp/Pv5150Preamp.h"
#include "Source/amp/SvtPreamp.h"
#include "Source/amp/TCrownPreamp.h"
#include "Source/amp/UberPreamp.h"
#include "Source/amp/VantorPreamp.h"
#include "Source/amp/Vh4Preamp.h"
#include "Source/amp/WizardPreamp.h"

namespace Ostrum
{

std::unique_ptr<RigvalePreampModel> makeRigvalePreampModel(int index, float rate)
{
    switch (index)
    {
        case 0: return std::make_unique<BassmanPreamp>(rate);
        case 1: return std::make_unique<WizardPreamp>(0, rate);
        case 2: return std::make_unique<WizardPreamp>(1, rate);
        case 3: return std::make_unique<Evh5153Preamp>(rate);
        case 4: return std::make_unique<Ac30Preamp>(rate);
        case 5: return std::make_unique<UberPreamp>(rate);
        case 6: return std::make_unique<Pv5150Preamp>(rate);
        case 7: return std::make_unique<TCrownPreamp>(rate);
        case 8: return std::make_unique<Vh4Preamp>(rate);
        case 9: return std::make_unique<SvtPreamp>(rate);
        case 10: return std::make_unique<VantorPreamp>(rate);
        default: return nullptr;
    }
}

} // namespace Ostrum
