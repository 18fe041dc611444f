#pragma once

enum G4ExceptionSeverity {
  FatalException,
  FatalErrorInArgument,
  RunMustBeAborted,
  EventMustBeAborted,
  FatalExceptionInEvent = EventMustBeAborted,
  JustWarning
};
