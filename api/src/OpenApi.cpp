/*
 * Supplies the OpenAPI 3 description of the HTTP interface as one JSON text held in the program.
 * Shared schemas, parameters and error responses stand under components, and the paths point to
 * them with $ref, so a change there reaches each operation that uses it. The bearer requirement at
 * the top level applies to the operations by default; /healthz lifts it with an empty security
 * list. The text is fixed and is not derived from the handlers, so a change to a route, a limit or
 * a state name has to be made here as well.
 */
#include "api/ApiServer.h"

namespace Api {

// Written by hand; a test holds it to the routes the server registers.
const std::string& openApiDocument() {
    // Built on the first call; C++ lets concurrent first callers wait until it is complete. The
    // raw string needs no escapes for quotes or line breaks and ends at the first closing
    // parenthesis followed by json and a quote, so that sequence must not occur inside. What
    // stands between is plain JSON: a C++ comment or a trailing comma would become part of the
    // text and break parsers. The state names in the Message schema and in the state filter repeat
    // those of messageState and dataTypeOfState, and the delivery words those of deliveryWord, so
    // a new name belongs in all of these places.
    static const std::string document = R"json({
  "openapi": "3.0.3",
  "info": {"title": "ostrel-smsd API", "version": "1.0.0",
           "description": "Queue SMS for the modems of ostrel-smsd, follow their state, the ports, replies and delivery reports."},
  "components": {
    "securitySchemes": {"bearer": {"type": "http", "scheme": "bearer"}},
    "schemas": {
      "Error": {"type": "object", "required": ["error", "invalid"],
                "properties": {"error": {"type": "string"},
                               "invalid": {"type": "array", "items": {}}}},
      "Message": {"type": "object",
                  "properties": {
                    "id": {"type": "integer"}, "to": {"type": "string"}, "text": {"type": "string"},
                    "state": {"type": "string", "enum": ["waiting", "stopped", "failed", "sending", "sent"]},
                    "delivery": {"type": "string", "nullable": true, "enum": ["pending", "delivered", "failed", "trying", "expired", null]},
                    "port": {"type": "integer", "description": "0: any port"},
                    "send_count": {"type": "integer"},
                    "queued_at": {"type": "string", "nullable": true},
                    "sent_at": {"type": "string", "nullable": true}}},
      "Port": {"type": "object",
               "properties": {
                 "port": {"type": "integer"}, "host": {"type": "string", "description": "the machine that drives the port"}, "mobile": {"type": "string", "description": "the SIM's own number"},
                 "state": {"type": "string"}, "speed": {"type": "integer"},
                 "success": {"type": "integer"}, "failed": {"type": "integer"},
                 "signal": {"type": "integer", "nullable": true},
                 "operator": {"type": "string", "nullable": true}}}
    },
    "parameters": {
      "after_id": {"name": "after_id", "in": "query", "schema": {"type": "integer", "minimum": 0}},
      "before_id": {"name": "before_id", "in": "query", "description": "instead of after_id: the rows below this ID, newest first",
                    "schema": {"type": "integer", "minimum": 0}},
      "limit": {"name": "limit", "in": "query", "schema": {"type": "integer", "minimum": 1, "maximum": 1000, "default": 100}},
      "id": {"name": "id", "in": "path", "required": true, "schema": {"type": "integer"}},
      "port": {"name": "port", "in": "path", "required": true, "schema": {"type": "integer"}}
    },
    "responses": {
      "Error": {"description": "error", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Error"}}}}
    }
  },
  "security": [{"bearer": []}],
  "paths": {
    "/api/v1/messages": {
      "post": {"summary": "Queue one message per number in one transaction",
               "requestBody": {"required": true, "content": {"application/json": {"schema": {
                 "type": "object", "required": ["to", "text"],
                 "properties": {"to": {"type": "array", "maxItems": 100000, "items": {"type": "string"}},
                                "text": {"type": "string", "minLength": 1},
                                "port": {"type": "integer", "default": 0}}}}}},
               "responses": {"201": {"description": "queued", "content": {"application/json": {"schema": {
                               "type": "object", "properties": {"ids": {"type": "array", "items": {"type": "integer"}}}}}}},
                             "400": {"$ref": "#/components/responses/Error"},
                             "401": {"$ref": "#/components/responses/Error"},
                             "413": {"$ref": "#/components/responses/Error"}}},
      "get": {"summary": "Messages in ID order after after_id",
              "parameters": [{"name": "state", "in": "query", "schema": {"type": "string", "enum": ["waiting", "stopped", "failed", "sending", "sent"]}},
                             {"$ref": "#/components/parameters/after_id"}, {"$ref": "#/components/parameters/limit"}],
              "responses": {"200": {"description": "a page; next_after_id is null on the last",
                                    "content": {"application/json": {"schema": {"type": "object", "properties": {
                                      "messages": {"type": "array", "items": {"$ref": "#/components/schemas/Message"}},
                                      "next_after_id": {"type": "integer", "nullable": true}}}}}},
                            "400": {"$ref": "#/components/responses/Error"}}}
    },
    "/api/v1/messages/{id}": {
      "get": {"summary": "One message", "parameters": [{"$ref": "#/components/parameters/id"}],
              "responses": {"200": {"description": "the message", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Message"}}}},
                            "404": {"$ref": "#/components/responses/Error"}}}
    },
    "/api/v1/messages/{id}/stop": {
      "post": {"summary": "Stop a waiting message", "parameters": [{"$ref": "#/components/parameters/id"}],
               "responses": {"200": {"description": "stopped"}, "404": {"$ref": "#/components/responses/Error"},
                             "409": {"$ref": "#/components/responses/Error"}}}
    },
    "/api/v1/messages/{id}/resend": {
      "post": {"summary": "Queue a stopped, failed or sent message again", "parameters": [{"$ref": "#/components/parameters/id"}],
               "responses": {"200": {"description": "waiting again"}, "404": {"$ref": "#/components/responses/Error"},
                             "409": {"$ref": "#/components/responses/Error"}}}
    },
    "/api/v1/ports": {
      "get": {"summary": "The configured ports",
              "responses": {"200": {"description": "ports", "content": {"application/json": {"schema": {"type": "object", "properties": {
                "ports": {"type": "array", "items": {"$ref": "#/components/schemas/Port"}}}}}}}}}
    },
    "/api/v1/ports/{port}/start": {
      "post": {"summary": "Start sending on a port", "parameters": [{"$ref": "#/components/parameters/port"}],
               "responses": {"202": {"description": "requested"}, "404": {"$ref": "#/components/responses/Error"},
                             "409": {"$ref": "#/components/responses/Error"}}}
    },
    "/api/v1/ports/{port}/stop": {
      "post": {"summary": "Stop sending on a port", "parameters": [{"$ref": "#/components/parameters/port"}],
               "responses": {"202": {"description": "requested"}, "404": {"$ref": "#/components/responses/Error"},
                             "409": {"$ref": "#/components/responses/Error"}}}
    },
    "/api/v1/replies": {
      "get": {"summary": "Received replies in ID order",
              "parameters": [{"$ref": "#/components/parameters/after_id"}, {"$ref": "#/components/parameters/before_id"},
                             {"$ref": "#/components/parameters/limit"}],
              "responses": {"200": {"description": "a page"}, "400": {"$ref": "#/components/responses/Error"}}}
    },
    "/api/v1/reports": {
      "get": {"summary": "Delivery reports in ID order",
              "parameters": [{"$ref": "#/components/parameters/after_id"}, {"$ref": "#/components/parameters/before_id"},
                             {"$ref": "#/components/parameters/limit"}],
              "responses": {"200": {"description": "a page"}, "400": {"$ref": "#/components/responses/Error"}}}
    },
    "/api/v1/events": {
      "get": {"summary": "Server-Sent Events: sent, failed, report, reply, port_state (and lost when a slow client missed some)",
              "responses": {"200": {"description": "the stream", "content": {"text/event-stream": {"schema": {"type": "string"}}}},
                            "503": {"$ref": "#/components/responses/Error"}}}
    },
    "/api/v1/openapi.json": {
      "get": {"summary": "This description", "responses": {"200": {"description": "OpenAPI 3"}}}
    },
    "/healthz": {
      "get": {"summary": "Liveness, without a token", "security": [], "responses": {"200": {"description": "ok"}}}
    },
    "/metrics": {
      "get": {"summary": "Prometheus text format", "responses": {"200": {"description": "metrics", "content": {"text/plain": {"schema": {"type": "string"}}}}}}
    }
  }
})json";
    // The reference stays valid until static objects are destroyed at program exit, so callers can
    // keep it without copying the text. The string is const and does not change after it is built,
    // so several threads can read it at once without a lock.
    return document;
}

} // namespace Api
