#pragma once

#include "Source/sharing/juce_ext/PatchmartPluginInterface.h"

#include "framework/application/units/Program.h"

namespace Rigvale::Sharing
{

/** A trace as the sharing feature handles it: a copy of the trace program, so stamping the
    uploader's id into it never changes the user's stored trace. The uploader's id and name are
    the metadata entries "UserId" and "User". */
class RigvalePatchmartProgram final : public PatchmartPluginInterface::ProgramInterface
{
public:
    explicit RigvalePatchmartProgram(const Ostrum::Program& trace) : program(trace) {}

    std::string getUserId() const override { return text("UserId"); }
    void setUserId(const std::string& userId) override { setText("UserId", userId); }
    std::string getUser() const override { return text("User"); }
    void setUser(const std::string& user) override { setText("User", user); }

    const Ostrum::Program& getProgram() const noexcept { return program; }
    Ostrum::Program& getProgram() noexcept { return program; }

private:
    std::string text(const char* key) const;
    void setText(const char* key, const std::string& value);

    Ostrum::Program program;
};

} // namespace Rigvale::Sharing
