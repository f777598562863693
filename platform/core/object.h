#pragma once
// Base of every scene object and component: a name and a life token that
// expires when the engine destroys the object, so that holders of a Weak<T>
// (tweens, delayed calls, pools) can tell a dead object from a live one.
#include <memory>
#include <string>

namespace platform {

class Object {
public:
    Object() : life_(std::make_shared<char>(1)) {}
    Object(const Object& o) : name(o.name), life_(std::make_shared<char>(1)) {}
    Object& operator=(const Object& o) {
        name = o.name;
        return *this;
    }
    virtual ~Object() = default;

    std::string name;

    std::weak_ptr<char> LifeToken() const { return life_; }
    bool IsDestroyed() const { return !life_; }

protected:
    void KillLifeToken() { life_.reset(); }

private:
    std::shared_ptr<char> life_;
};

// A reference that reads as null once its target has been destroyed.
template <typename T>
class Weak {
public:
    Weak() = default;
    Weak(T* p) : ptr_(p), token_(p ? p->LifeToken() : std::weak_ptr<char>()) {}
    T* get() const { return (ptr_ && !token_.expired()) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Weak& o) const { return get() == o.get(); }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<char> token_;
};

}  // namespace platform
