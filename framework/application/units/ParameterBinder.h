#pragma once

#include "framework/core/HashMap.h"
#include "framework/core/String.h"

namespace Ostrum
{

/** A two-way table between two numberings of parameters (for example host parameter index to a
    unit's own parameter index) and, separately, between two sets of parameter names.

    Each direction has its own map, so both lookups take one hash lookup. The directions are kept
    independently: re-binding a source to another target leaves the old target's backward entry in
    place (it still names the source), and binding a second source to a target makes the backward
    entry name the second source only. unbind removes exactly the two keys it is given.

    Bindings are made while the owner is built; afterwards lookups may come from the thread that
    routes host parameters, without a lock (they never allocate). */
class ParameterBinder
{
public:
    ParameterBinder() = default;
    virtual ~ParameterBinder() = default;

    /** The target bound to source, or fallback. */
    virtual int targetOf(int source, int fallback) const;

    /** The target bound to source, which must be bound (-1 when it is not). */
    virtual int target(int source) const;

    /** The source bound to target, or fallback. */
    virtual int sourceOf(int target, int fallback) const;

    /** The source bound to target, which must be bound (-1 when it is not). */
    virtual int source(int target) const;

    virtual bool isSourceBound(int source) const;
    virtual bool isTargetBound(int target) const;

    /** The target name bound to name, or fallback. */
    virtual const String& targetNameOf(const String& name, const String& fallback) const;

    /** The target name bound to name, which must be bound (a null String when it is not). */
    virtual const String& targetName(const String& name) const;

    virtual const String& sourceNameOf(const String& name, const String& fallback) const;
    virtual const String& sourceName(const String& name) const;

    virtual bool isSourceNameBound(const String& name) const;
    virtual bool isTargetNameBound(const String& name) const;

    /** forward[source] = target and backward[target] = source, each replacing an existing entry. */
    virtual void bind(int source, int target);

    /** Removes source from forward and target from backward, each independently. */
    virtual void unbind(int source, int target);

    /** The number of forward entries. */
    virtual int bindingCount() const;

    virtual void bindNames(const String& sourceName, const String& targetName);
    virtual void unbindNames(const String& sourceName, const String& targetName);
    virtual int nameBindingCount() const;

private:
    HashMap<int, int> forward;
    HashMap<int, int> backward;
    HashMap<String, String> forwardNames;
    HashMap<String, String> backwardNames;
};

} // namespace Ostrum
