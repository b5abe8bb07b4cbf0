#pragma once
// What a creating call gave, checked: Made(IGraphicsNode::Create()) is the node, or, when the call
// gave null (out of memory), a failure of the running test that ends it, as ASSERT_TRUE would, also
// where an assertion cannot be written (a helper that returns a value, the middle of an
// expression).

#include <gtest/gtest.h>

#include <stdexcept>

// Thrown to end the test once the failure is recorded; the test framework catches it.
struct MadeNothing : std::runtime_error
{
    MadeNothing() : std::runtime_error("a creating call gave null") {}
};

template <class T> T Made(T made)
{
    if (!made)
    {
        ADD_FAILURE() << "a creating call gave null";
        throw MadeNothing();
    }
    return made;
}
