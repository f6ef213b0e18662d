// The built-in script classes that the object factory makes by name ("File", "Sprite", "Thread",
// ... 19 in all). Each belongs to a later subsystem, which registers its constructor at start-up;
// until then the factory answers null for the name.
#pragma once

class VQSContext;
class VQSObject;

// Makes a new object of the class on the global heap; the creating context is given for classes
// that need it (a Thread takes it as its parent). Null when memory runs out.
using VQSClassConstructor = VQSObject* (*)(VQSContext* context);

// False for a name that is not one of the built-in classes (the names compare without regard to
// case).
bool RegisterBuiltinClass(const char16_t* name, VQSClassConstructor constructor);
// The object of a registered built-in class, or null.
VQSObject* CreateBuiltinObject(VQSContext* context, const char16_t* name);
