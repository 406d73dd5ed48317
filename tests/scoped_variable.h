#pragma once

// Sets (or with nullopt unsets) an environment variable for a scope, restoring it afterwards. It
// goes into SDL's copy of the environment, which is where SDL_getenv reads.

#include <SDL3/SDL_stdinc.h>

#include <optional>
#include <string>

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name(name) {
        if (const char* old = SDL_getenv(name))
            previous = old;
        set(value);
    }
    ~ScopedVariable() { set(previous); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value)
            SDL_SetEnvironmentVariable(SDL_GetEnvironment(), name, value->c_str(), true);
        else
            SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), name);
    }
    const char* name;
    std::optional<std::string> previous;
};
