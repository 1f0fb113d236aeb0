/*
 * Checks that fw::invoke returns true for a call that completes and false for one that throws,
 * handing the exception to the registered application instead of letting it out.
 */
#include "RecordingApplication.h"

#include "platform/framework/Invoke.h"
#include "platform/framework/KeyNotFoundException.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(Invoke, EveryKindOfExceptionReachesTheApplicationAndStopsThere) {
  RecordingApplication app;
  EXPECT_TRUE(fw::invoke([] {}));
  EXPECT_FALSE(fw::invoke([] { throw fw::KeyNotFoundException(QStringLiteral("k")); }));
  EXPECT_FALSE(fw::invoke([] { throw std::runtime_error("std"); }));
  // A thrown value that is no exception class carries no text, so it is recorded as a
  // RuntimeException with an empty message.
  EXPECT_FALSE(fw::invoke([] { throw 42; }));
  ASSERT_EQ(app.caught.size(), 3);
  EXPECT_EQ(app.caught[0], QStringLiteral("KeyNotFoundException: k"));
  EXPECT_EQ(app.caught[1], QStringLiteral("RuntimeException: std"));
  EXPECT_EQ(app.caught[2], QStringLiteral("RuntimeException: "));
}

TEST(Invoke, AHandlerThatThrowsItselfDoesNotEscape) {
  class Throwing : public fw::Application {
   public:
    // Registering makes this the application that invoke reports to.
    Throwing() { Register(); }
    bool Event_UnhandledException(fw::RuntimeException*) override {
      throw std::runtime_error("again");
    }
  } app;
  EXPECT_FALSE(fw::invoke([] { throw std::runtime_error("first"); }));
}
