#include "framework/application/units/ParameterBinder.h"

namespace Ostrum
{

namespace
{
const String& noName()
{
    static const String none;
    return none;
}

template <typename K, typename V>
const V* lookUp(const HashMap<K, V>& map, const K& key)
{
    const auto* entry = map.findEntry(key);
    return entry != nullptr ? &entry->value : nullptr;
}
} // namespace

int ParameterBinder::targetOf(int sourceIndex, int fallback) const
{
    const int* bound = lookUp(forward, sourceIndex);
    return bound != nullptr ? *bound : fallback;
}

int ParameterBinder::target(int sourceIndex) const { return targetOf(sourceIndex, -1); }

int ParameterBinder::sourceOf(int targetIndex, int fallback) const
{
    const int* bound = lookUp(backward, targetIndex);
    return bound != nullptr ? *bound : fallback;
}

int ParameterBinder::source(int targetIndex) const { return sourceOf(targetIndex, -1); }

bool ParameterBinder::isSourceBound(int sourceIndex) const { return forward.contains(sourceIndex); }

bool ParameterBinder::isTargetBound(int targetIndex) const { return backward.contains(targetIndex); }

const String& ParameterBinder::targetNameOf(const String& name, const String& fallback) const
{
    const String* bound = lookUp(forwardNames, name);
    return bound != nullptr ? *bound : fallback;
}

const String& ParameterBinder::targetName(const String& name) const { return targetNameOf(name, noName()); }

const String& ParameterBinder::sourceNameOf(const String& name, const String& fallback) const
{
    const String* bound = lookUp(backwardNames, name);
    return bound != nullptr ? *bound : fallback;
}

const String& ParameterBinder::sourceName(const String& name) const { return sourceNameOf(name, noName()); }

bool ParameterBinder::isSourceNameBound(const String& name) const { return forwardNames.contains(name); }

bool ParameterBinder::isTargetNameBound(const String& name) const { return backwardNames.contains(name); }

void ParameterBinder::bind(int sourceIndex, int targetIndex)
{
    forward.set(sourceIndex, targetIndex);
    backward.set(targetIndex, sourceIndex);
}

void ParameterBinder::unbind(int sourceIndex, int targetIndex)
{
    forward.remove(sourceIndex);
    backward.remove(targetIndex);
}

int ParameterBinder::bindingCount() const { return forward.getCount(); }

void ParameterBinder::bindNames(const String& sourceName, const String& targetName)
{
    forwardNames.set(sourceName, targetName);
    backwardNames.set(targetName, sourceName);
}

void ParameterBinder::unbindNames(const String& sourceName, const String& targetName)
{
    forwardNames.remove(sourceName);
    backwardNames.remove(targetName);
}

int ParameterBinder::nameBindingCount() const { return forwardNames.getCount(); }

} // namespace Ostrum
