#include "platform/core/StorePasswordPrompt.h"

#include <mutex>

namespace platform {
namespace {

struct PromptState {
    std::mutex lock;
    StorePasswordPrompt prompt;
};

// Never destroyed: an import may still ask while the process ends.
PromptState& promptState() {
    static auto* state = new PromptState;
    return *state;
}

}  // namespace

void setStorePasswordPrompt(StorePasswordPrompt prompt) {
    PromptState& state = promptState();
    const std::lock_guard<std::mutex> guard(state.lock);
    state.prompt = std::move(prompt);
}

std::optional<SecretText> askStorePassword(const StorePasswordQuestion& question) {
    StorePasswordPrompt prompt;
    {
        PromptState& state = promptState();
        const std::lock_guard<std::mutex> guard(state.lock);
        prompt = state.prompt;
    }
    // Asked without the lock: the answer may take the user a while.
    if (!prompt) return std::nullopt;
    return prompt(question);
}

}  // namespace platform
