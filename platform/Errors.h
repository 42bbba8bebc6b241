#pragma once
// The kinds of fault the program's own code raises.

#include <stdexcept>
#include <string>

// The three kinds of fault the program's own code raises; database faults are db::DbError.

// Our own misuse of an interface: an unknown parameter name, a call in the wrong state.
class UsageError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// A text that is not a number, a value that does not fit its target, a character the database cannot hold.
class ConversionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An amount beyond the range of its representation; never wrapped.
class OverflowError : public ConversionError
{
public:
    using ConversionError::ConversionError;
};
