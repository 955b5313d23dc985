// Renders the service's OpenAPI document, which lies beside the page, with Swagger UI.
window.ui = SwaggerUIBundle({
  url: 'openapi.json',
  dom_id: '#reference',
  deepLinking: true,
  // No badge from the outside validator: the page asks nothing of any host but the service.
  validatorUrl: null,
  presets: [SwaggerUIBundle.presets.apis],
  layout: 'BaseLayout',
});
