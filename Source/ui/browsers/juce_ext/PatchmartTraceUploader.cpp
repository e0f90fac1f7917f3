#include "Source/ui/browsers/juce_ext/PatchmartTraceUploader.h"

#include "Source/sharing/juce_ext/PatchmartManager.h"
#include "Source/sharing/juce_ext/RigvalePatchmartProgram.h"

namespace RigvaleBrowsers
{

void PatchmartTraceUploader::uploadTrace(juce::Component& requester, const Ostrum::Program& trace)
{
    // A copy: the tree and its banks may change while the upload runs on its thread.
    auto program = std::make_shared<Rigvale::Sharing::RigvalePatchmartProgram>(trace);
    juce::Component::SafePointer<juce::Component> over(&requester);
    Rigvale::Sharing::PatchmartManager& sharing = manager;
    manager.runWithSession(
        &requester,
        [&sharing, program, over] {
            if (over != nullptr)
                sharing.uploadProgram(program, over.getComponent());
        },
        true);
}

} // namespace RigvaleBrowsers
