// Template: a recipe that builds a fresh object tree (an object "prefab").
// Instances are named after the template followed by "(Clone)".
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Engine {

class SceneObject;

class Template {
public:
    // The builder fills the given root: components, fields and child objects.
    using Builder = std::function<void(SceneObject& root)>;
    Template(std::string name, Builder builder)
        : name_(std::move(name)), builder_(std::move(builder)) {}
    const std::string& name() const { return name_; }
    void Build(SceneObject& root) const {
        if (builder_) builder_(root);
    }

private:
    std::string name_;
    Builder builder_;
};

using TemplateRef = std::shared_ptr<const Template>;

inline TemplateRef MakeTemplate(std::string name, Template::Builder b) {
    return std::make_shared<const Template>(std::move(name), std::move(b));
}

}  // namespace Engine
