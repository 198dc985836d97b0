// An event with two kinds of listeners, as a scene-bound event has: listeners wired in the
// scene stay, listeners added by code can be removed all at once.
#pragma once
#include <functional>
#include <vector>

namespace kemora {

class SceneEvent {
public:
    void AddPersistentListener(std::function<void()> fn) { scene_.push_back(std::move(fn)); }
    void AddListener(std::function<void()> fn) { code_.push_back(std::move(fn)); }
    void RemoveAllListeners() { code_.clear(); }
    void Invoke() {
        auto scene = scene_;
        auto code = code_;  // a listener may change the lists
        for (auto& fn : scene) fn();
        for (auto& fn : code) fn();
    }
    size_t count() const { return scene_.size() + code_.size(); }

private:
    std::vector<std::function<void()>> scene_, code_;
};

}  // namespace kemora
